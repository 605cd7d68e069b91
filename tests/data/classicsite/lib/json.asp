<%
' A small JSON class for classic ASP pages.
Class JSONobject
	Private i_properties, i_version

	Private Sub Class_Initialize
		Set i_properties = Server.CreateObject("Scripting.Dictionary")
		i_version = "1.2"
	End Sub

	Public Function Clone
		Set Clone = New JSONobject
		Clone.deserialize Me.Serialize
	End Function

	Public Function Serialize
		Serialize = "{" & Join(i_properties.Items, ",") & "}"
	End Function

	Function deserialize
		deserialize = parse(Me.Serialize)
	End Function

	Public Default Function Value(ByVal prop)
		Value = i_properties(prop)
	End Function

	Private Function parseValue(ByRef str, ByRef pos, ByVal strict)
		parseValue = Mid(str, pos, 1) : pos = pos + 1
	End Function

	Public Property Get Version
		Version = i_version
	End Property
End Class

Function JSONredirect(url, ByVal status)
	If status = 301 Then Response.Status = "301 Moved Permanently"
	Response.Redirect url
End Function
%>
