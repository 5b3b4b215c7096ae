// Mends the LV2 description that the framework generates into the plug-in's bundle (manifest.ttl,
// dsp.ttl and ui.ttl), in place, so that it validates against the LV2 schemas and generic
// host panels show what the plug-in means (see BundleMends.h for what is mended and why).
//
// Usage: quorvastine-lv2-ttl BUNDLE_FOLDER
#include "BundleMends.h"
#include "TurtleText.h"

#include <iostream>
#include <string>

using namespace lv2ttl;

namespace
{
int fail(const std::string& error)
{
    std::cerr << "quorvastine-lv2-ttl: " << error << "\n";
    return 1;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: quorvastine-lv2-ttl BUNDLE_FOLDER\n";
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/";

    TurtleFile dsp, ui, manifest;
    std::string error;
    if (!readTurtleFile(folder + "dsp.ttl", dsp, error) || !readTurtleFile(folder + "ui.ttl", ui, error) ||
        !readTurtleFile(folder + "manifest.ttl", manifest, error))
        return fail(error);

    ParameterDefaults defaults;
    if (!mendDspTtl(dsp, defaults, error) || !mendUiTtl(ui, error) ||
        !mendManifestTtl(manifest, defaults, error))
        return fail(error);

    if (!writeTurtleFile(folder + "dsp.ttl", dsp, error) || !writeTurtleFile(folder + "ui.ttl", ui, error) ||
        !writeTurtleFile(folder + "manifest.ttl", manifest, error))
        return fail(error);
    return 0;
}
