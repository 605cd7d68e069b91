<%@ Language=VBScript CodePage=1252 %>
<%
' Übersicht der Beiträge: die Größen und Einträge
Sub Grüße(strName)
	Response.Write "<p>Grüße, " & strName & "!</p>"
End Sub

Function Einträge(nKategorie, ByVal strSortierung)
	Einträge = 0
End Function

Private Function Größe
	Größe = 3
End Function
%>
<html><body>
<% Grüße "Jürgen" %>
<% Response.Write "<a href=""übersicht.asp?seite=" & nSeite & """>Übersicht</a>" %>
<a href="kontakt.asp">Kontakt</a>
</body></html>
