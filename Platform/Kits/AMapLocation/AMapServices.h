// The kit's shared services object: the API key of the app.
#pragma once

#include <memory>
#include <string>

class AMapServices {
public:
    static std::shared_ptr<AMapServices> sharedServices();
    std::string apiKey() const;
    void setApiKey(const std::string& key);

private:
    std::string apiKey_;
};
