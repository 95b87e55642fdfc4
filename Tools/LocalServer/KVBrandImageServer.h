// The CDN's pictures: the catalogue the build draws (Tools/Pictures) served
// under "/img/<name>", and the image CDN's processing query.
//
//   GET /img/<name>
//        the file's bytes with its Content-Type (by extension), a year's
//        Cache-Control, an ETag (the bytes' MD5) and Last-Modified; an
//        If-None-Match naming the ETag answers 304. Unknown names answer
//        404; a name is one plain file name of the folder (no "/", no "..",
//        no leading "."), anything else 404 as well.
//   GET /img/<name>?imageView&thumbnail=<spec>[&quality=Q][&pad=W_H_C][&type=webp|png][&enlarge=1]
//        the picture resized: "Wx0" to width W, "0xH" to height H (keeping
//        its proportions), "WxH" to fit inside W x H, "WyH" to cover
//        W x H exactly (centred crop). Pictures are not enlarged unless
//        enlarge=1. pad centres the result on an opaque canvas of the
//        colour C (the Base64 of "#RRGGBB"), W x H large where W or H is not
//        0, else as large as the thumbnail's box in that direction, never
//        smaller than the picture; transparent pixels show the colour. So a
//        picture narrower than a "Wx0" box comes back W wide, padded at the
//        sides. type=webp answers WebP (libwebp, quality Q, 75 when
//        absent), type=png PNG; without a type a JPEG stays JPEG and
//        anything else becomes PNG. "?imageView&&type=webp" converts
//        without resizing. The axis of a crop is not read (crops are
//        centred). A malformed thumbnail, pad or quality answers 400.
//
// Steering, per name (a name need not be in the catalogue, so a test can
// serve "bad.jpg" beside the good ones): the first half of the file only,
// a text that is not a picture, or a 40 MB body.
#pragma once

#include <string>

#include "LocalServer/KVLocalServer.h"

namespace KVBrandImages {

// The folder the pictures are served from: KV_PICTURES_DIR when set, else
// the build's picture folder.
std::string pictureDirectory();

// Installs "/img/*" on the CDN host, serving from pictureDirectory() (or
// `directory` when given).
void install(KVLocalServer& server, const std::string& directory = "");

enum class ImageFault {
    None,
    Truncated,  // the first half of the file (404 when there is no such file)
    NotImage,   // a short text with the picture's Content-Type
    Huge,       // 40 MB of bytes with the picture's Content-Type
};
void setFault(KVLocalServer& server, const std::string& name, ImageFault fault);

// How often a name was asked for (thumbnails included).
int requestCount(KVLocalServer& server, const std::string& name);

}  // namespace KVBrandImages
