/*
 * Registers the upload task class with the runtime, without further setup.
 */
#include "Net/NSURLSessionUploadTask.h"

OBJC_REGISTER(NSURLSessionUploadTask);
