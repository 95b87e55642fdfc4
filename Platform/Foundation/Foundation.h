// The Foundation stand-in: strings, errors, URLs, notifications, files,
// defaults, bundles, dates and logging.
#pragma once

#include "NSBundle.h"
#include "NSCharacterSet.h"
#include "NSData.h"
#include "NSDateFormatter.h"
#include "NSError.h"
#include "NSFileManager.h"
#include "NSLog.h"
#include "NSNotificationCenter.h"
#include "NSPathUtilities.h"
#include "NSString.h"
#include "NSURL.h"
#include "NSUserDefaults.h"
