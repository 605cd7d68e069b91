// Client helpers of the site.
function* idGenerator(start = 1) {
    let id = start;
    while (true) yield id++;
}

function *pages(list, size = 10) { for (let i = 0; i < list.length; i += size) yield list.slice(i, i + size); }

async function fetchPage(url, options = { method: 'GET', cache: 'no-cache' }, ...handlers) {
    const res = await fetch(url, options);
    handlers.forEach(h => h(res));
    return res;
}

function extend(target, ...sources) { return Object.assign(target, ...sources); }

function formatDate(d, pattern = "dd.mm.yyyy", locale = navigator.language || 'de-DE') {
    return d.toLocaleDateString(locale);
}

function grüße(name, ort = `Zürich, ${land}`) {
    return `Grüße, ${name}!`;
}

function renderLink(item) { return `<a href="item.asp?id=${item.id}">${item.title}</a>`; }

function menu() { document.write('<a href="default.asp">Home</a> | <a href=\'help.htm\'>Help</a>'); }

var tabs=['<a id="q" class="b"','>x</a>','<a id="c" href="#c"></a>'],pager='<a class="p" '+(n?'':'')+'>',top='<a href="top.htm">';
