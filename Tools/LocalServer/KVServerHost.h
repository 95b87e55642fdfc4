// The hosts the local server stands in for.
#pragma once

#include <array>
#include <string>

enum class KVServerHost { API, H5, CDN, Tracking, Pay };
inline constexpr std::array<KVServerHost, 5> kKVServerHosts = {KVServerHost::API, KVServerHost::H5, KVServerHost::CDN,
                                                               KVServerHost::Tracking, KVServerHost::Pay};
// "api", "h5", "cdn", "tracking", "pay".
std::string KVServerHostName(KVServerHost host);
