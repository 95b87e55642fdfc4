// One load of a custom-scheme URL handed to a WKURLSchemeHandler. The
// handler answers with a response, any number of data pieces, then finish,
// or with an error. Calls after the task ended, or after the web view
// stopped it, are ignored (the platform would raise an exception).
#pragma once

#include <memory>

#include "Foundation/NSData.h"
#include "Foundation/NSError.h"
#include "Net/NSURLRequest.h"
#include "Net/NSURLResponse.h"
#include "Runtime/NSObject.h"

class WKURLSchemeTask : public NSObject {
    OBJC_CLASS(WKURLSchemeTask, NSObject)
public:
    const NSURLRequest& request() const { return request_; }

    void didReceiveResponse(const std::shared_ptr<NSURLResponse>& response);
    void didReceiveData(const NSData& data);
    void didFinish();
    void didFailWithError(const NSErrorPtr& error);

    // Whether the task may still answer (not finished, failed or stopped).
    bool kvIsActive() const;

    struct Engine;
    WKURLSchemeTask(NSURLRequest request, std::shared_ptr<Engine> engine);
    ~WKURLSchemeTask() override;
    Engine& kvEngine() const { return *engine_; }

private:
    NSURLRequest request_;
    std::shared_ptr<Engine> engine_;
};
