// URLs held as text: image-CDN thumbnail URLs, query reading and building,
// form encoding, and taking URLs apart.
//
// Thumbnail URLs: an image URL on one of the configured image-CDN hosts
// (exact, case-sensitive host match) gets a processing query
// "?imageView&..." sized in device pixels (points x the main screen's scale,
// printed without decimals, an exact half going to the even neighbour);
// its own query is dropped. A URL on another host, or one processed before,
// comes back unchanged. The default quality is 75.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// The settings these functions read. Both are configuration: the main
// bundle's "JQURLSettings.json" ({"imageCDNHosts": [host, ...],
// "appStoreHost": host}), which the build writes with the image host of the
// deployment (the local image server's in the default build), read when
// first needed and again whenever the main bundle changes. Without that file
// no host is an image-CDN host and the app-store host is
// "itunes.apple.com". A value set here replaces the file's until
// useConfiguration() is called.
class JQURLSettings {
public:
    static std::vector<std::string> imageCDNHosts();
    static void setImageCDNHosts(std::vector<std::string> hosts);
    // The host of app-store web links.
    static std::string appStoreHost();
    static void setAppStoreHost(std::string host);
    // Drops the values set here: the bundle's configuration holds again.
    static void useConfiguration();
};

// ------------------------------------------------------------------ thumbnails

// Not processed before ("?imageView&" absent) and on an image-CDN host.
bool isClippableImageUrl(const std::string& url);

std::string thumbnailUrlWithWidth(const std::string& url, double width);
std::string thumbnailUrlWithWidthWithQuality(const std::string& url, double width, int quality);
std::string thumbnailNowebpUrlWithWidth(const std::string& url, double width, int quality);
// Pads with the colour text (a "#" put in front when missing), Base64-encoded;
// a colour text of five characters or less, or none, pads with #f4f4f4.
std::string thumbnailUrlWithWidthWithHexColor(const std::string& url, double width,
                                              const std::optional<std::string>& hexColor);
std::string thumbnailUrlWithHeight(const std::string& url, double height);
std::string thumbnailUrlWithHeightWithQuality(const std::string& url, double height, int quality);
std::string thumbnailUrlWithSize(const std::string& url, double width, double height);
std::string thumbnailUrlWithSizeWithQuality(const std::string& url, double width, double height, int quality);
std::string thumbnailNowebpUrlWithSize(const std::string& url, double width, double height, int quality);
std::string thumbnailUrlWithSizeAllowEnlarge(const std::string& url, double width, double height, bool allowEnlarge);
std::string thumbnailUrlWithSizeAxisXAxisYWithQualityAllowEnlarge(const std::string& url, double width,
                                                                  double height, int axisX, int axisY, int quality,
                                                                  bool allowEnlarge);
std::string thumbnailUrlWithSizeAxisXAxisYWithQuality(const std::string& url, double width, double height, int axisX,
                                                      int axisY, int quality);
std::string thumbnailUrlWithWebP(const std::string& url);
std::string thumbnailUrlWithPng(const std::string& url);
// thumbnailUrlWithSize with 101 x 101 points.
std::string getThumbnailUrlStr(const std::string& url);
std::string thumbnailPngUrlWithWidth(const std::string& url, double width);
std::string thumbnailPngUrlWithSize(const std::string& url, double width, double height);
std::string thumbnailUrlWithHomepageSize(const std::string& url, double width, double height);

// ------------------------------------------------------------------ URL strings

// The text before the first "?" (the whole text when there is none).
std::string basicUrl(const std::string& url);

// The query parameters as a JSON object of strings: pieces between runs of
// "&" holding exactly one "=", key and value percent-decoded ("+" stays);
// a later key replaces an earlier one. Empty without a query or for text
// that is not a URL.
nlohmann::json queryDictionary(const std::string& url);

// Form encoding of the UTF-8 bytes (up to the first zero byte): blank -> "+",
// A-Z a-z 0-9 - . _ ~ kept, every other byte %XX in upper-case hex.
std::string urlEncode(const std::string& text);

// "+" -> blank, then percent-decoded; nil when an escape is malformed.
std::optional<std::string> urlDecode(const std::string& text);

// "scheme://host" when the URL has both; nil otherwise.
std::optional<std::string> hostUrlString(const std::string& url);

// The URL's scheme; nil for text that is not a URL or has no scheme.
std::optional<std::string> scheme(const std::string& url);

// The query text added before any fragment: after "?" when the URL has no
// query, straight after a query that ends in "&" or "?", else after "&".
// A URL whose only "?" lies in its fragment comes back unchanged.
std::string stringByAddQueryString(const std::string& url, const std::string& query);

// key=value pairs (in the dictionary's order, joined with "&") appended to
// the URL's query ("&" after an existing one, even an empty one). Keys and
// values are taken as they are; what a query may not hold is percent-encoded.
// The text itself when it is empty, the dictionary is empty or the text is
// not a URL.
std::string appendQueryParameters(const std::string& url, const nlohmann::json& parameters);

// The path extension, lower-cased, is "gif".
bool isGifImageUrl(const std::string& url);

// "//", the app-store host and "/" in sequence.
bool isAppStoreUrl(const std::string& url);
