// Shared by the template pages: reads the portal's JSON data and draws game lists, the category
// grid, rankings and the game pages, with a button that follows the client's package state.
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

  function formatSize(bytes) {
    if (bytes < 1024 * 1024) return Math.max(1, Math.round(bytes / 1024)) + " KB";
    return (bytes / 1024 / 1024).toFixed(1) + " MB";
  }

  function formatDownloads(count) {
    if (count >= 100000) return Math.round(count / 10000) + "万下载";
    if (count >= 10000) return (count / 10000).toFixed(1) + "万下载";
    return count + "下载";
  }

  // Inside the client the page library (bridgeLib.js) is there: the client downloads and installs.
  function inClient() {
    return typeof ApiBridge == "object" && typeof ApiBridge.call == "function";
  }

  function call(method, args, callback) { ApiBridge.call("KestrixClient", method, args, callback); }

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
      call("downloadApp:", { jsonObj: gameObject(game) });
    } else {
      window.location.href = game.url;
    }
  }

  // The client's package state for the game (0 to 10), or nothing outside the client.
  function packageState(game, done) {
    if (!inClient()) return;
    call("getPackageState:", { identifier: game.bundle_id, versionName: game.version },
         function (reply) { done(reply.state); });
  }

  // Per state: the button's text, its look, and what a tap does.
  var states = [
    { text: "下载", look: "", act: download },
    { text: "打开", look: "done", act: function (g) { call("startupNativeApp:", { identifier: g.bundle_id }); } },
    { text: "升级", look: "", act: download },
    { text: "下载中", look: "busy", act: function (g) { call("stopDownloadTask:", version(g)); } },
    { text: "继续", look: "", act: function (g) { call("resumeDownloadTask:", version(g)); } },
    { text: "安装", look: "ready", act: function (g) { call("installApp:", version(g)); } },
    { text: "安装", look: "ready", act: function (g) { call("installApp:", version(g)); } },
    { text: "安装中", look: "busy" }, { text: "安装中", look: "busy" }, { text: "卸载中", look: "busy" },
    { text: "已安装", look: "done" }
  ];

  function version(game) { return { identifier: game.bundle_id, versionName: game.version }; }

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

  // The client's no-image mode: banners and screenshots give way; icons keep their boxes (the
  // client answers every picture empty).
  KestrixClient.setConfig = function (config) {
    document.documentElement.classList.toggle("no-images", !!(config && config.flowControl));
  };

  // The button follows the game's package state and does what that state offers.
  function showState(button, game) {
    var current = 0;
    button.className = "state";
    button.onclick = function (event) {
      event.preventDefault();
      var act = (states[current] || states[0]).act;
      if (act) act(game);
    };
    watchState(game, function (state) {
      current = state;
      var s = states[state] || states[0];
      button.textContent = s.text;
      button.className = "state " + s.look;
    });
  }

  function detailPage(game) {
    var page = game.type === 1 ? "netgamedetail.html" : "sipgamedetail.html";
    return "cdetaillink/" + page + "?gid=" + game.game_id;
  }

  function meta(game) {
    return escape(game.category) + " · " + formatSize(game.size) + " · " + formatDownloads(game.downloads);
  }

  // A list of games; with ranked set, each row shows its place.
  function renderList(element, games, ranked) {
    if (!games) {
      element.innerHTML = "<p class=\"empty\">网络不给力，请稍后再试</p>";
      return;
    }
    if (!games.length) {
      element.innerHTML = "<p class=\"empty\">暂无游戏</p>";
      return;
    }
    var html = "<ul class=\"games\">";
    for (var i = 0; i < games.length; i++) {
      var g = games[i], link = escape(detailPage(g));
      html += "<li>" + (ranked ? "<span class=\"rank" + (i < 3 ? " top" : "") + "\">" + (i + 1) + "</span>" : "") +
              "<a href=\"" + link + "\"><img class=\"icon\" src=\"" + escape(g.icon) + "\" alt=\"\"></a>" +
              "<a class=\"info\" href=\"" + link + "\"><div class=\"name\">" + escape(g.name) + "</div>" +
              "<div class=\"meta\">" + meta(g) + "</div>" +
              "<div class=\"desc\">" + escape(g.description || "v" + g.version) + "</div></a>" +
              "<button data-index=\"" + i + "\">下载</button></li>";
    }
    element.innerHTML = html + "</ul>";
    var buttons = element.getElementsByTagName("button");
    for (var j = 0; j < buttons.length; j++) showState(buttons[j], games[j]);
  }

  // A game's own page: head, main button, screenshots, description, links and versions.
  function renderDetail(element, g) {
    if (!g) {
      element.innerHTML = "<p class=\"empty\">没有这个游戏</p>";
      return;
    }
    document.title = g.name;
    var shots = "";
    for (var i = 0; i < (g.screenshots || []).length; i++)
      shots += "<img src=\"" + escape(g.screenshots[i]) + "\" alt=\"\">";
    var links = "";
    if (g.flags & 2) links += "<a href=\"newslist.html?gid=" + g.game_id + "\">攻略</a>";
    if (g.flags & 1) links += "<a href=\"" + escape(base + "/forum/Index.htm?forceModelType=touch&text=iphclient_shequ&gid=" + g.game_id) + "\">论坛</a>";
    var versions = "";
    for (var v = (g.versions || []).length - 1; v >= 0; v--)
      versions += "<tr><td>版本 " + escape(g.versions[v].version) + "</td><td>" + formatSize(g.versions[v].size) + "</td></tr>";
    element.innerHTML =
      "<div class=\"head\"><img class=\"icon\" src=\"" + escape(g.icon) + "\" alt=\"\"><div class=\"info\">" +
      "<div class=\"name\">" + escape(g.name) + "</div><div class=\"meta\">" + (g.type === 1 ? "网络游戏" : "单机游戏") +
      " · " + escape(g.category) + "</div><div class=\"meta\">v" + escape(g.version) + " · " + formatSize(g.size) +
      " · " + formatDownloads(g.downloads) + "</div></div></div>" +
      "<div class=\"main-button\"><button id=\"download\">下载</button></div>" +
      (links ? "<div class=\"section\"><h2>玩家必备</h2><div class=\"links\">" + links + "</div></div>" : "") +
      "<div class=\"section shots-section\"><h2>游戏截图</h2><div class=\"shots\">" + shots + "</div></div>" +
      "<div class=\"section\"><h2>游戏介绍</h2><p class=\"text\">" + escape(g.description || "") + "</p></div>" +
      "<div class=\"section\"><h2>历史版本</h2><table class=\"versions\">" + versions + "</table></div>";
    showState(document.getElementById("download"), g);
    if (inClient()) call("setCurrentDownloadInfo:", { info: JSON.stringify(gameObject(g)) });
  }

  return { base: base, query: query, load: load, escape: escape, renderList: renderList,
           renderDetail: renderDetail, download: download, inClient: inClient,
           gameObject: gameObject, packageState: packageState, watchState: watchState,
           showState: showState, formatSize: formatSize, detailPage: detailPage };
})();
