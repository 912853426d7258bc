// The page side of the client's script bridge. Pages post messages with
// ApiBridge.call(className, method, args, callback); the client fetches them after a wake-up and
// answers through ApiBridge.onCallback. XMLHttpRequest is routed through the client, which
// reaches the portal for pages that cannot (a local page may not read http data).
(function () {
  if (typeof WebViewJavascriptBridge == "object") return;

  var queue = [];
  var wakePending = false;
  var callbacks = {};
  var nextCallbackId = 1;

  // One wake-up stands for every message queued until the client fetches them.
  function wake() {
    if (wakePending) return;
    wakePending = true;
    var handlers = window.webkit && window.webkit.messageHandlers;
    if (handlers && handlers.qxnative) {
      handlers.qxnative.postMessage("wake");
      return;
    }
    var frame = document.createElement("iframe");
    frame.style.display = "none";
    frame.src = "qxnative://wake";
    document.documentElement.appendChild(frame);
    setTimeout(function () { frame.parentNode.removeChild(frame); }, 0);
  }

  function post(className, method, args) {
    var message = { "class": className, "method": method };
    if (args !== undefined) message.args = args;
    queue.push(message);
    wake();
  }

  window.ApiBridge = {
    prepareProcessingMessages: function () { wakePending = false; },
    fetchMessages: function () {
      wakePending = false;
      if (!queue.length) return "";
      var text = JSON.stringify(queue);
      queue = [];
      return text;
    },
    onCallback: function (id, data) {
      var callback = callbacks[id];
      if (!callback) return;
      delete callbacks[id];
      callback(data);
    },
    call: function (className, method, args, callback) {
      if (callback) {
        args = args || {};
        var id = nextCallbackId++;
        callbacks[id] = callback;
        args.callbackId = id;
      }
      post(className, method, args);
    },
    JSLog: function (text) { post("ApiBridge", "JSLog:", { msg: String(text) }); }
  };

  var requests = {};
  var nextRequestId = 1;

  function NativeXMLHttpRequest() {
    this.id = nextRequestId++;
    this.readyState = 0;
    this.status = 0;
    this.statusText = "";
    this.responseText = "";
    this.response = "";
    requests[this.id] = this;
    post("XMLHttpRequest", "create:", { id: this.id });
  }

  NativeXMLHttpRequest.prototype._changed = function () {
    if (typeof this.onreadystatechange == "function") this.onreadystatechange();
    if (this.readyState == 4) {
      var done = this.status ? this.onload : this.onerror;
      if (typeof done == "function") done.call(this);
    }
  };

  NativeXMLHttpRequest.prototype.open = function (method, url) {
    var http = /^https?:$/.test(window.location.protocol);
    post("XMLHttpRequest", "open:", {
      id: this.id,
      method: String(method),
      url: new URL(url, window.location.href).href,
      useragent: navigator.userAgent,
      referer: http ? window.location.href : null,
      cookie: http && document.cookie ? document.cookie : null
    });
    this.readyState = 1;
    this._changed();
  };

  NativeXMLHttpRequest.prototype.setRequestHeader = function (name, value) {
    post("XMLHttpRequest", "setRequestHeader:", { id: this.id, headerName: name, headerValue: value });
  };

  NativeXMLHttpRequest.prototype.overrideMimeType = function (mimeType) {
    post("XMLHttpRequest", "overrideMimeType:", { id: this.id, mimetype: mimeType });
  };

  NativeXMLHttpRequest.prototype.send = function (data) {
    var args = { id: this.id };
    if (data !== undefined && data !== null) args.data = String(data);
    post("XMLHttpRequest", "send:", args);
  };

  NativeXMLHttpRequest.prototype.abort = function () {
    post("XMLHttpRequest", "abort:", { id: this.id });
  };

  NativeXMLHttpRequest.prototype.getResponseHeader = function () { return null; };
  NativeXMLHttpRequest.prototype.getAllResponseHeaders = function () { return ""; };

  NativeXMLHttpRequest.setProperties = function (properties) {
    var request = requests[properties.id];
    if (!request) return;
    for (var key in properties) {
      if (key != "id") request[key] = properties[key];
    }
    request.response = request.responseText;
    request._changed();
  };

  NativeXMLHttpRequest.deleteObject = function (id) { delete requests[id]; };

  window.XMLHttpRequest = NativeXMLHttpRequest;
  window.WebViewJavascriptBridge = window.ApiBridge;
})();
