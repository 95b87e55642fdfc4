// The statistics identity of a screen, "OVStatisticsVCProtocol": what the
// page hook and the recorder ask a controller for, by selector through the
// runtime (a screen answers the ones it has; only "schemeUrl" is required).
//
//   "schemeUrl"             the screen's scheme text (app scheme, page name as
//                           host, route parameters as query); the page hook
//                           reports only screens with a non-empty one
//   "statisticsViewLaunch"  when answered, called instead of recording the
//                           default "view_<host>" event
//   "statisticsScheme:"     lets a screen rewrite its scheme text
//   "pageScheme"            the screen's page identity; every controller
//                           answers it (the engine gives UIViewController a
//                           default, made once from "schemeUrl"), and a
//                           container may answer the identity of the page it
//                           shows instead, so that events count against it
//   "setPageScheme:"        replaces the stored identity
#pragma once

#include <memory>
#include <string>

class OVSPageScheme;

inline constexpr const char* OVStatisticsVCProtocol = "OVStatisticsVCProtocol";

using OVSSchemeUrlSig = std::string();
using OVSStatisticsViewLaunchSig = void();
using OVSStatisticsSchemeSig = std::string(const std::string& scheme);
using OVSPageSchemeSig = std::shared_ptr<OVSPageScheme>();
using OVSSetPageSchemeSig = void(const std::shared_ptr<OVSPageScheme>& scheme);
