// The URL loading system stand-in: requests, responses, sessions and tasks,
// cookies, the URL cache, multipart bodies and reachability.
#pragma once

#include "Net/KVHTTPHeaders.h"
#include "Net/KVMultipartFormData.h"
#include "Net/KVReachability.h"
#include "Net/NSCachedURLResponse.h"
#include "Net/NSHTTPCookie.h"
#include "Net/NSHTTPCookieStorage.h"
#include "Net/NSHTTPURLResponse.h"
#include "Net/NSMutableURLRequest.h"
#include "Net/NSOperationQueue.h"
#include "Net/NSURLCache.h"
#include "Net/NSURLError.h"
#include "Net/NSURLRequest.h"
#include "Net/NSURLResponse.h"
#include "Net/NSURLSession.h"
#include "Net/NSURLSessionConfiguration.h"
#include "Net/NSURLSessionDataTask.h"
#include "Net/NSURLSessionTask.h"
#include "Net/NSURLSessionUploadTask.h"
