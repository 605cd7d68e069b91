<%@ Language="VBScript" CodePage=65001 %>
<!--#include virtual="/inc/config.asp"-->
<%
Dim URL, iPage, iPages, sLink, sTitle
URL = Request.ServerVariables("SCRIPT_NAME")
iPage = CInt(Request("page")) : iPages = 12

Sub WritePager
	Dim i
	If iPage > 1 Then Response.Write "<a href=""" & URL & "?page=" & (iPage - 1) & """>&laquo; Previous</a> "
	For i = 1 To iPages
		Response.Write "<a href=""" & URL & "?page=" & i & """ class=""pager"">" & i & "</a> "
	Next
	If iPage < iPages Then Response.Write "<a href=""" & URL & "?page=" & (iPage + 1) & """>Next &raquo;</a>"
End Sub

Function MenuItem(sLink, sTitle)
	MenuItem = "<li><a href=""" & sLink & """>" & Server.HTMLEncode(sTitle) & "</a></li>"
End Function

Function EditLink(nId) : EditLink = "<a href=""edit.asp?id=" & nId & """>edit</a>" : End Function
%>
<html><head>
<script type="text/javascript">
function toggle(id) { var e = document.getElementById(id); e.style.display = (e.style.display == 'none') ? '' : 'none'; }
document.write("<a href=\"javascript:toggle('menu')\" class=\"menu\">Menu</a>");
document.write('<a href="' + location.pathname + '?print=1">Print</a>');
function shareLinks(url, title) { return '<a href="https://twitter.com/share?url=' + encodeURIComponent(url) + '">Tweet</a>' + "<a href=\"mailto:?subject=" + title + "\">Mail</a>"; }
</script>
</head><body>
<ul id="menu">
<%= MenuItem("default.asp", "Home") %>
<%= MenuItem("news.asp?cat=" & Request("cat"), "News") %>
</ul>
<% WritePager %>
<form action="<%= URL %>" method="get" name="search"><input name="q"></form>
<% Response.Write "<form action=""" & URL & "?save=1"" method=""post"" id=""editform"">" %>
<a href="sitemap.asp">Sitemap</a>
</body></html>
