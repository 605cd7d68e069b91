<%
' Site settings and the helpers every page includes.
Const strForumTitle = "Garden Club Forum"
Dim strDBPath, my_Conn

Function ChkString(pString, fField_Type)
	If pString = "" Then pString = " "
	ChkString = Replace(pString, "'", "''")
End Function

Function doublenum(fNum) : doublenum = CInt(fNum) * 2 : End Function

Sub ShowError(strMsg) ' writes the message in a box
	Response.Write "<table class=""error""><tr><td>" & strMsg & "</td></tr></table>"
End Sub

Sub RequireLogin
	If Session("strUser") = "" Then Response.Redirect "../login.asp?target=" & Server.URLEncode(Request.ServerVariables("SCRIPT_NAME")) : Response.End
End Sub

Function IsAdmin
	IsAdmin = (Session("lngLevel") >= 3)
End Function
%>
