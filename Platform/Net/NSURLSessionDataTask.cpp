/*
 * Registers the data task class, whose loading behaviour comes from NSURLSessionTask.
 */
#include "Net/NSURLSessionDataTask.h"

OBJC_REGISTER(NSURLSessionDataTask);
