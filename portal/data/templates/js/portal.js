// Shared by the template pages: reads the portal's JSON data and renders game lists.
// KESTRIX_PORTAL comes from config.js, written by the portal that served this archive.
var Portal = (function () {
  var base = (typeof KESTRIX_PORTAL === "string") ? KESTRIX_PORTAL : "http://127.0.0.1:18080";

  function query(name) {
    var m = new RegExp("[?&]" + name + "=([^&]*)").exec(window.location.search);
    return m ? decodeURIComponent(m[1].replace(/\+/g, " ")) : "";
  }

  function load(path, done) {
    var xhr = new XMLHttpRequest();
    xhr.open("GET", base + path, true);
    xhr.onreadystatechange = function () {
      if (xhr.readyState !== 4) return;
      var data = null;
      try { data = JSON.parse(xhr.responseText); } catch (e) { data = null; }
      done(data);
    };
    xhr.send(null);
  }

  function escape(text) {
    return String(text).replace(/[&<>"]/g, function (c) {
      return { "&": "&amp;", "<": "&lt;", ">": "&gt;", "\"": "&quot;" }[c];
    });
  }

  // Asks the client to download the game when the page runs inside it.
  function download(game) {
    if (window.KestrixClient && KestrixClient.downloadApp) {
      KestrixClient.downloadApp(game.bundle_id, game.version, game.url, game.icon, game.size, game.game_id);
    } else {
      window.location.href = game.url;
    }
  }

  function detailPage(game) {
    var page = game.type === 1 ? "netgamedetail.html" : "sipgamedetail.html";
    return "cdetaillink/" + page + "?gid=" + game.game_id;
  }

  function renderList(element, games) {
    if (!games || !games.length) {
      element.innerHTML = "<p class=\"empty\">暂无游戏</p>";
      return;
    }
    var html = "<ul class=\"games\">";
    for (var i = 0; i < games.length; i++) {
      var g = games[i];
      html += "<li><img src=\"" + escape(g.icon) + "\" width=\"57\" height=\"57\">" +
              "<a href=\"" + escape(detailPage(g)) + "\">" + escape(g.name) + "</a> " +
              escape(g.version) + " <button data-index=\"" + i + "\">下载</button></li>";
    }
    element.innerHTML = html + "</ul>";
    var buttons = element.getElementsByTagName("button");
    for (var j = 0; j < buttons.length; j++) {
      buttons[j].onclick = function () { download(games[this.getAttribute("data-index")]); };
    }
  }

  return { base: base, query: query, load: load, escape: escape, renderList: renderList,
           download: download };
})();
