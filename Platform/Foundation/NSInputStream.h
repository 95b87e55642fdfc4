// Input streams: bytes read in pieces from memory or from a file, so that a
// large request body never has to sit in memory as a whole.
//
// A stream is read on one thread at a time. It is opened once, read until
// read() answers 0 (the end) or -1 (an error, then in streamError()), and
// closed; it cannot be opened a second time. copyUnopened() (the port's
// own) makes a fresh stream over the same source, so that a sender can go
// through the bytes again (a redirect, a resent request) without the
// caller's stream ever being used up.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Foundation/NSData.h"
#include "Foundation/NSError.h"
#include "Foundation/NSURL.h"
#include "Runtime/Runtime.h"

enum NSStreamStatus : unsigned long {
    NSStreamStatusNotOpen = 0,
    NSStreamStatusOpening = 1,
    NSStreamStatusOpen = 2,
    NSStreamStatusReading = 3,
    NSStreamStatusWriting = 4,
    NSStreamStatusAtEnd = 5,
    NSStreamStatusClosed = 6,
    NSStreamStatusError = 7,
};

class NSInputStream : public NSObject {
    OBJC_CLASS(NSInputStream, NSObject)
public:
    // A stream over a copy of the bytes (NSData is shared, not copied again
    // by copyUnopened()).
    static std::shared_ptr<NSInputStream> inputStreamWithData(NSData data);
    // A stream over the file's bytes as they are when it is opened. A file
    // that cannot be opened then makes the stream fail (open() sets the
    // error), not this call.
    static std::shared_ptr<NSInputStream> inputStreamWithFileAtPath(const std::string& path);
    // File URLs only; nullptr for any other URL.
    static std::shared_ptr<NSInputStream> inputStreamWithURL(const NSURL& url);

    ~NSInputStream() override;

    // NotOpen → Open, or Error when the source cannot be opened. Later calls do nothing.
    void open();
    void close();
    // Up to maxLength bytes into buffer: the count read, 0 at the end, -1 on
    // an error or when the stream is not open.
    long read(uint8_t* buffer, unsigned long maxLength);
    // Whether a read may give bytes (true while open and not at the end).
    bool hasBytesAvailable() const;
    NSStreamStatus streamStatus() const { return status_; }
    NSErrorPtr streamError() const { return error_; }

    // The port's own. The whole length of the source in bytes, or -1 when it
    // is not known before reading (a file's length is read when it is opened).
    virtual int64_t knownLength() const { return -1; }
    // The port's own. A new stream, not yet opened, over the same source;
    // nullptr when the source can be read only once.
    virtual std::shared_ptr<NSInputStream> copyUnopened() const { return nullptr; }

protected:
    NSInputStream() = default;
    // The subclass's source: open it (error set on failure), read from it
    // (0 at the end, -1 with error set), close it.
    virtual bool openSource(NSErrorPtr& error) = 0;
    virtual long readSource(uint8_t* buffer, unsigned long maxLength, NSErrorPtr& error) = 0;
    virtual void closeSource() {}

private:
    NSStreamStatus status_ = NSStreamStatusNotOpen;
    NSErrorPtr error_;
};
