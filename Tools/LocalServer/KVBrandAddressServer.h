// The address-book endpoints of the local brand server, one book per member
// (the "QV-Token" header names the member).
//
//   GET  /xhr/front/user/address/ship/query   ?type=&provinceId=
//        2000 {"list": [address…]}: the default address first, then the
//        others in the order they were made. With a provinceId every address
//        carries "grey": true when it lies in another province (outside the
//        delivery range), else false; without one no "grey" is sent.
//   POST /xhr/front/user/address/ship/upsert  {address fields…, "dft", "userId"}
//        shipAddressId 0 (or missing) makes a new address with the next id;
//        another id replaces that address (4010 "地址不存在" when there is
//        none). Refused with 4010 and the member's message, as the app
//        checks before sending: an empty name, a mobile that is not 11
//        digits, no provinceId, an empty detail address, a detail address
//        with characters outside digits, letters, CJK ideographs, '-' and
//        ' ', or one longer than 100 UTF-16 units. A default address clears
//        the flag of the others. Answers 2000 {"shipAddressId": id}.
//   POST /xhr/front/user/address/ship/delete  {"shipAddressId"}
//        2000 {}; 4010 "地址不存在" for an id the member does not have.
// Without a token every call answers 4011.
//
// Addresses are kept with the fields the app sends and "fullAddress" (the
// region names and the detail joined). All state lives in the server's state
// object under "address"; install again after a reset.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "LocalServer/KVLocalServer.h"

namespace KVBrandAddress {

inline constexpr size_t kMaxDetailLength = 100;

void install(KVLocalServer& server);

// Steering and inspection (the state under "address").
// The member's addresses as stored, in the order they were made.
nlohmann::json addresses(KVLocalServer& server, const std::string& token);
// Replaces the member's book; ids of the given objects are kept and the next
// id continues after the largest.
void setAddresses(KVLocalServer& server, const std::string& token, const nlohmann::json& list);

}  // namespace KVBrandAddress
