// Page half of the page-bridge message library. Pages (through OVJsbridge)
// call native handlers by name; a call with a callback gets a callback id,
// and the native side answers with {responseId, responseData} through
// JQMessageBridge._handleMessageFromNative.
(function () {
    if (window.JQMessageBridge) { return; }
    var handlerName = 'kJQScriptHandlerName';
    var callbacks = {};
    var pageHandlers = {};
    var uniqueId = 0;
    var token = null;

    function post(message) {
        var handlers = window.webkit && window.webkit.messageHandlers;
        if (!handlers || !handlers[handlerName]) { return false; }
        if (token !== null) { message._bridgeToken = token; }
        handlers[handlerName].postMessage(message);
        return true;
    }

    window.JSCallBackMethodManager = {
        add: function (callback) {
            uniqueId += 1;
            var id = 'cb_' + uniqueId + '_' + new Date().getTime();
            callbacks[id] = callback;
            return id;
        },
        take: function (id) {
            var callback = callbacks[id];
            delete callbacks[id];
            return callback;
        },
        removeAllCallBacks: function () { callbacks = {}; }
    };

    window.JQMessageBridge = {
        callHandler: function (name, data, callback) {
            var message = { handlerName: name };
            if (data !== undefined) { message.data = data; }
            if (typeof callback === 'function') { message.callbackId = JSCallBackMethodManager.add(callback); }
            return post(message);
        },
        // For pages that build the message themselves.
        postRawMessage: function (message) { return post(message); },
        registerHandler: function (name, handler) { pageHandlers[name] = handler; },
        // Set by the native side, in the main frame only. A reused web view
        // carries the scripts of earlier bridges too; the last one is the
        // bridge now attached.
        _setToken: function (value) { token = String(value); },
        _handleMessageFromNative: function (text) {
            var message;
            try { message = JSON.parse(text); } catch (e) { return; }
            if (!message) { return; }
            if (message.responseId !== undefined) {
                var callback = JSCallBackMethodManager.take(message.responseId);
                if (typeof callback === 'function') { callback(message.responseData); }
                return;
            }
            var handler = message.handlerName && pageHandlers[message.handlerName];
            if (typeof handler === 'function') { handler(message.data, function () {}); }
        }
    };
})();
