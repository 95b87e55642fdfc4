// The app's page API over the message library:
//   OVJsbridge.call(name, data, callback)       plain call; callback(data)
//   OVJsbridge.nrpc(name, data, callback, hdr)  NRPC call; callback({data, code, message, _header})
//   OVJsbridge.support(name, callback)          callback(true/false): does the handler exist
//   OVJsbridge.on(event, listener) / off(event, listener)
// Native events arrive through window.onJQNRPCEvent(jsonText).
(function () {
    if (window.OVJsbridge) { return; }
    var listeners = {};

    function bridge() { return window.JQMessageBridge; }

    function nrpc(name, data, callback, header) {
        var request = { handlerName: name, data: data, _header: header || { protocol: 'call' } };
        return bridge() ? bridge().callHandler('jqNRPCMessage', request, callback) : false;
    }

    window.OVJsbridge = {
        call: function (name, data, callback) {
            return bridge() ? bridge().callHandler(name, data, callback) : false;
        },
        nrpc: nrpc,
        support: function (name, callback) {
            return nrpc(name, null, function (response) {
                if (typeof callback === 'function') { callback(!!response && response.code === 200); }
            }, { protocol: 'support' });
        },
        on: function (event, listener) {
            (listeners[event] = listeners[event] || []).push(listener);
            return nrpc('_addEventListener', { event: event }, function () {});
        },
        off: function (event, listener) {
            var list = listeners[event] || [];
            var index = list.indexOf(listener);
            if (index >= 0) { list.splice(index, 1); }
            return nrpc('_removeEventListener', { event: event }, function () {});
        }
    };

    window.onJQNRPCEvent = function (text) {
        var message;
        try { message = JSON.parse(text); } catch (e) { return; }
        var list = (message && listeners[message.handlerName]) || [];
        for (var i = 0; i < list.length; i += 1) { list[i](message.data); }
    };
})();
