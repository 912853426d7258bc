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

  // Inside the client the page library (bridgeLib.js) is there: the client downloads and installs.
  function inClient() {
    return typeof ApiBridge == "object" && typeof ApiBridge.call == "function";
  }

  // The game as the client's downloadApp: reads it ("jsonObj").
  function gameObject(game) {
    return {
      packageName: game.bundle_id, gameName: game.name, versionName: game.version,
      downUrl: game.url, logoImagePath: game.icon, fileSize: game.size, gameId: game.game_id,
      categoryId: game.category_id, category: game.category, gameType: game.type,
      description: game.description || ""
    };
  }

  function download(game) {
    if (inClient()) {
      ApiBridge.call("KestrixClient", "downloadApp:", { jsonObj: gameObject(game) });
    } else {
      window.location.href = game.url;
    }
  }

  // The client's package state for the game (0 to 10), or nothing outside the client.
  function packageState(game, done) {
    if (!inClient()) return;
    ApiBridge.call("KestrixClient", "getPackageState:",
                   { identifier: game.bundle_id, versionName: game.version },
                   function (reply) { done(reply.state); });
  }

  var stateNames = ["下载", "打开", "升级", "下载中", "继续", "安装", "安装", "安装中", "安装中",
                    "卸载中", "已安装"];
  var stateListeners = [];

  // Calls back with every state change the client reports for the game.
  function watchState(game, changed) {
    stateListeners.push({ game: game, changed: changed });
    packageState(game, changed);
  }

  window.KestrixClient = window.KestrixClient || {};
  KestrixClient.onDownloadStateChange = function (identifier, version, state) {
    for (var i = 0; i < stateListeners.length; i++) {
      var l = stateListeners[i];
      if (l.game.bundle_id === identifier && l.game.version === version) l.changed(state);
    }
  };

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
      showState(buttons[j], games[j]);
    }
  }

  function showState(button, game) {
    watchState(game, function (state) { button.textContent = stateNames[state] || "下载"; });
  }

  return { base: base, query: query, load: load, escape: escape, renderList: renderList,
           download: download, inClient: inClient, gameObject: gameObject,
           packageState: packageState, watchState: watchState, showState: showState };
})();
