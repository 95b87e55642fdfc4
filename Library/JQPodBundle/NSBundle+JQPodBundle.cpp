/*
 * Resolves a bundle name step by step, with null from one step handing over to the next, and loads
 * images from the bundle found.
 */
#include "JQPodBundle/NSBundle+JQPodBundle.h"

std::shared_ptr<NSURL> NSBundle_podBundleUrl(const std::string& name) {
    return NSBundle::mainBundle()->URLForResource(name, "bundle");
}

std::shared_ptr<NSBundle> NSBundle_podBundle(const std::string& name) {
    auto url = NSBundle_podBundleUrl(name);
    // Without the resource there is no URL to take a path from, so the null is passed on.
    return url ? NSBundle::bundleWithPath(url->path()) : nullptr;
}

std::shared_ptr<NSBundle> NSBundle_jq_bundleNamed(const std::string& name) {
    if (name.empty()) return NSBundle::mainBundle();
    if (auto bundle = NSBundle_podBundle(name)) return bundle;
    return NSBundle::bundleWithIdentifier("com.tarvelle.brisval." + name);
}

std::shared_ptr<UIImage> UIImage_jq_internal_imageNamed(const std::string& imageName, const std::string& bundleName) {
    auto bundle = NSBundle_jq_bundleNamed(bundleName);
    return bundle ? UIImage::imageNamed(imageName, bundle) : nullptr;
}

std::shared_ptr<UIImage> UIImage_jq_imageNamed(const std::string& imageName, const std::string& bundleName) {
    if (imageName.empty()) return nullptr;
    if (bundleName.empty()) return UIImage::imageNamed(imageName);
    // Null here means either no such bundle or no such image in it; both continue to the main
    // bundle.
    if (auto image = UIImage_jq_internal_imageNamed(imageName, bundleName)) return image;
    return UIImage::imageNamed(imageName);
}
