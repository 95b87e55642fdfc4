/*
 * Gives data tasks their own type, inheriting NSURLSessionTask's constructors and its resume,
 * suspend and cancel handling.
 */
#pragma once

#include "Net/NSURLSessionTask.h"

class NSURLSessionDataTask : public NSURLSessionTask {
    OBJC_CLASS(NSURLSessionDataTask, NSURLSessionTask)
public:
    using NSURLSessionTask::NSURLSessionTask;
};
