<%@ Language=VBScript %>
<!--#include file="../inc/config.asp"-->
<%
Dim rs, strSql
If Request.QueryString("mode") = "logout" Then Session.Abandon : Response.Redirect "default.asp" : Response.End
strSql = "SELECT FORUM_ID, F_SUBJECT, F_TOPICS FROM FORUM_FORUM ORDER BY F_ORDER"
Set rs = my_Conn.Execute(strSql)
%>
<html>
<head><title><%= strForumTitle %></title>
<script language="JavaScript" type="text/javascript">
<!--
function openWindow(url) { popupWin = window.open(url, 'new_page', 'width=400, height=400') }
function openWindow2(url) { popupWin = window.open(url, 'new_page', 'width=400, height=450, scrollbars=yes') }
function jumpTo(s) { if (s.selectedIndex != 0) location.href = s.options[s.selectedIndex].value; return 1; }
//-->
</script>
</head>
<body>
<%
Response.Write "<table border=""0"" width=""100%"">" & vbNewLine
Response.Write "<tr><td><a href=""default.asp"">All Forums</a> | <a href=""search.asp"">Search</a> | <a href=""faq.asp"" title=""Help"">FAQ</a></td></tr>" & vbNewLine
Do While Not rs.EOF
	Response.Write "<tr><td><a href=""forum.asp?FORUM_ID=" & rs("FORUM_ID") & """>" & ChkString(rs("F_SUBJECT"), "display") & "</a></td>" & _
		"<td>" & rs("F_TOPICS") & "</td></tr>" & vbNewLine
	Response.Write "<tr><td><a href=""post.asp?method=Topic&FORUM_ID=" & rs("FORUM_ID") & """>New Topic</a></td></tr>" & vbNewLine
	rs.MoveNext
Loop
Response.Write "</table>" & vbNewLine
Response.Write "<form action=""search.asp?mode=DoIt"" method=""post"" name=""SearchForm"">" & vbNewLine
Response.Write "<input type=""text"" name=""Search"" size=""20""><input type=""submit"" value=""Go""></form>" & vbNewLine
Response.Write "<form action=""default.asp"" method=""get"" name=""Jump""><select name=""URL"" onchange=""jumpTo(this)"">"
Response.Write "<option value=""default.asp"">All Forums</option></select></form>"
'Response.Write "<a href=""members.asp"">Members</a>"
%>
<a href="javascript:openWindow('pop_help.asp')">Help</a>
<p>Forum code: <a href="http://example.org/">example.org</a></p>
<% If IsAdmin Then Response.Redirect "admin_home.asp" End If %>
</body>
</html>
