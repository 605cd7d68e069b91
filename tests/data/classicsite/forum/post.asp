<%@ Language=VBScript %>
<!--#include file="../inc/config.asp"-->
<%
Call RequireLogin
Dim strMethod : strMethod = Request.QueryString("method")
If strMethod = "" Then
	Response.Redirect("default.asp?msg=nomethod") ' nothing to post
End If

Sub ShowForm(strAction, strTitle)
	Response.Write "<form action=""" & strAction & """ method=""post"" name=""PostTopic"" onsubmit=""return submitonce(this)"">" & vbNewLine
	Response.Write "<input type=""hidden"" name=""Method_Type"" value=""" & strMethod & """>" & vbNewLine
	Response.Write "<b>" & strTitle & "</b><br><textarea name=""Message"" cols=""45"" rows=""12""></textarea>" & vbNewLine
	Response.Write "<input type=""submit"" value=""Post""></form>" & vbNewLine
End Sub

Public Sub ShowPreview(ByVal strText, ByRef blnShown)
	Response.Write "<a href=""javascript:openWindow3('pop_preview.asp')"">Preview</a>"
	blnShown = True
End Sub
%>
<html><head>
<script type="text/javascript">
function submitonce(theform) { if (document.all || document.getElementById) { for (i = 0; i < theform.length; i++) { var t = theform.elements[i]; if (t.type.toLowerCase() == "submit") t.disabled = true; } } return true; }
function openWindow3(url) { popupWin = window.open(url, 'preview_page', 'scrollbars=yes,width=750,height=450') }
function AddText(text) { if (document.PostTopic.Message.createTextRange && document.PostTopic.Message.caretPos) { var caretPos = document.PostTopic.Message.caretPos; caretPos.text = text; } else document.PostTopic.Message.value += text; }
</script>
</head><body>
<% ShowForm "post_info.asp", "New Topic" %>
<%
Response.Write "<form action=""post_info.asp?mode=quick"" method=""post"" name=""Quick"">"
Response.Write "<a href=""topic.asp?TOPIC_ID=" & Request("TOPIC_ID") & "&whichpage=-1"">Back to the topic</a>"
%>
</form>
</body></html>
