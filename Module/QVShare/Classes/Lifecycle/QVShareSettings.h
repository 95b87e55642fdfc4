// Deployment settings of the share links: the host of the app's universal
// links and the WeChat app ids whose presence in such a link marks it as
// WeChat's answer. The environment overrides the local build's values
// (KV_APP_LINK_HOST, KV_WECHAT_APP_IDS as "id1,id2").
#pragma once

#include <string>
#include <vector>

namespace QVShareSettings {

std::string appLinkHost();
std::vector<std::string> wechatAppIds();

}  // namespace QVShareSettings
