/*
 * Gives upload tasks their own runtime class; everything else is inherited.
 */
#pragma once

#include "Net/NSURLSessionDataTask.h"

class NSURLSessionUploadTask : public NSURLSessionDataTask {
    OBJC_CLASS(NSURLSessionUploadTask, NSURLSessionDataTask)
public:
    using NSURLSessionDataTask::NSURLSessionDataTask;
};
