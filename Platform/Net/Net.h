// The URL loading system stand-in: requests, responses, sessions and tasks,
// cookies, the URL cache, multipart bodies and reachability.
#pragma once

#include "KVHTTPHeaders.h"
#include "KVMultipartFormData.h"
#include "KVReachability.h"
#include "NSHTTPCookie.h"
#include "NSOperationQueue.h"
#include "NSURLCache.h"
#include "NSURLError.h"
#include "NSURLRequest.h"
#include "NSURLResponse.h"
#include "NSURLSession.h"
