// Resource-bundle and image lookups by bundle name, falling back to the main
// bundle: how screens find the images of the libraries they come from.
#pragma once

#include <memory>
#include <string>

#include "Foundation/NSBundle.h"
#include "Foundation/NSURL.h"
#include "UIKit/UIImage.h"

// +[NSBundle jq_bundleNamed:]: the main bundle for an empty name; else the
// "<name>.bundle" resource of the main bundle; else the loaded bundle whose
// identifier is "com.tarvelle.brisval.<name>"; else nullptr.
std::shared_ptr<NSBundle> NSBundle_jq_bundleNamed(const std::string& name);
// +[NSBundle podBundle:]: the bundle at podBundleUrl:, or nullptr.
std::shared_ptr<NSBundle> NSBundle_podBundle(const std::string& name);
// +[NSBundle podBundleUrl:]: the main bundle's "<name>.bundle" resource, or nullptr.
std::shared_ptr<NSURL> NSBundle_podBundleUrl(const std::string& name);

// +[UIImage jq_imageNamed:inBundle:]: the image from the named bundle,
// falling back to the main bundle's image of that name.
std::shared_ptr<UIImage> UIImage_jq_imageNamed(const std::string& imageName, const std::string& bundleName);
// +[UIImage jq_internal_imageNamed:inBundleNamed:]: the lookup without the fallback.
std::shared_ptr<UIImage> UIImage_jq_internal_imageNamed(const std::string& imageName, const std::string& bundleName);
