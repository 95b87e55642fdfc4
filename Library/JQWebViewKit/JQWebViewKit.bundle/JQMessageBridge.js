// Page half of the page-bridge message library. Pages (through OVJsbridge)
// call native handlers by name; a call with a callback gets a callback id,
// and the native side answers with {responseId, responseData} through
// JQMessageBridge._handleMessageFromNative. Messages travel as JSON text in
// document events that the app's relay (in a script world of its own, main
// frame only) passes on: "jqbridge:post" out, "jqbridge:receive" and
// "jqbridge:event" back. A subframe's messages reach no relay.
(function () {
    if (window.JQMessageBridge) { return; }
    var callbacks = {};
    var pageHandlers = {};
    var uniqueId = 0;

    function post(message) {
        var text;
        try { text = JSON.stringify(message); } catch (e) { return false; }
        document.dispatchEvent(new CustomEvent('jqbridge:post', { detail: text }));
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

    document.addEventListener('jqbridge:receive', function (event) {
        window.JQMessageBridge._handleMessageFromNative(event.detail);
    });
    document.addEventListener('jqbridge:event', function (event) {
        if (typeof window.onJQNRPCEvent === 'function') { window.onJQNRPCEvent(event.detail); }
    });
})();
