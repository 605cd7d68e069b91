<!--#include file="json.asp"-->
<% Dim oJSON : Set oJSON = New JSONobject %>
<html><head><title>JSONobject</title></head><body>
<h1>JSONobject <%= oJSON.Version %></h1>
<p>Write the object to the page with <code>Response.Write oJSON.Serialize</code>. A request that
ends in a redirect keeps its cookies: in Classic ASP, you can "redirect" to multiple divs with Response.Redirect as well.</p>
<p>Use <code>JSONredirect url, 301</code> instead of Response.Redirect when the page moved for good.</p>
<!-- Response.Redirect "old.asp" was the first version -->
<p>See <a href="default.asp">the examples</a> and <a href='changes.htm'>the changes</a>.</p>
<script>
// Response.Redirect cannot run in the browser: use location.href
function goTo(url) { location.href = url; }
</script>
</body></html>
