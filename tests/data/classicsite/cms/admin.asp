<%@ Language=VBScript %>
<!--#include file="../inc/config.asp"-->
<%
If Not IsAdmin Then Response.Redirect "login.asp?ret=" & Server.URLEncode("admin.asp") : Response.End
Dim sAction : sAction = Request.Form("action")
Select Case sAction
	Case "save"
		SaveItem Request.Form("id")
		Response.Redirect("list.asp?msg=saved") ' back to the list
	Case "delete"
		DeleteItem Request.Form("id") : Response.Redirect "list.asp?msg=deleted"
	Case Else
		If Request("id") = "" Then Response.Redirect "list.asp" Else ShowEditor Request("id")
End Select

Sub SaveItem(id)
	my_Conn.Execute "UPDATE Items SET Title='" & ChkString(Request.Form("title"), "sql") & "' WHERE Id=" & CLng(id)
End Sub

Sub DeleteItem(id) : my_Conn.Execute "DELETE FROM Items WHERE Id=" & CLng(id) : End Sub

Sub ShowEditor(id)
	Response.Write "<form action=""admin.asp"" method=""post"" name=""editor"">"
	Response.Write "<input type=""hidden"" name=""id"" value=""" & id & """>"
	Response.Write "<a href=""list.asp"">Cancel</a></form>"
End Sub
%>
<% Response.Redirect "list.asp" %>
