// What the framework's generated LV2 description gets wrong for this plug-in, and its mends. Each
// returns false, with the reason in error, when the file is not laid out as expected.
#pragma once

#include "TurtleText.h"

#include <string>
#include <utility>
#include <vector>

namespace lv2ttl
{

// The parameters' default values, by parameter ID, in the order of the description.
using ParameterDefaults = std::vector<std::pair<std::string, std::string>>;

// dsp.ttl. Parameters are patch properties, not ports, so lv2:portProperty does not apply to them:
// - menu values (lv2:scalePoint) are published normalised to 0..1; they become the real values of
//   the parameter's range (note 24..84, scale 0..13);
// - integer-valued and on/off parameters say so by their value type (rdfs:range atom:Int or
//   atom:Bool) instead of lv2:integer, lv2:enumeration and lv2:toggled;
// - every parameter that has a unit carries it (units:unit), so hosts show "2000 Hz", not "2000";
// - the plug-in is also a doap:Project (the class that doap:maintainer and doap:release describe),
//   and an empty e-mail address (foaf:mbox <>, which reads as the file's own path) is left out.
// Collects every parameter's default value on the way.
bool mendDspTtl(TurtleFile& dsp, ParameterDefaults& defaults, std::string& error);

// ui.ttl: ui:noUserResize is a feature, not extension data, and opts:interface is extension data,
// not a feature.
bool mendUiTtl(TurtleFile& ui, std::string& error);

// manifest.ttl: the "Default" preset refers to program 0, which the processor does not switch to;
// it gets the processor state that sets every parameter to its default instead, and the state key
// it uses is described, as every property in a description must be.
bool mendManifestTtl(TurtleFile& manifest, const ParameterDefaults& defaults, std::string& error);

} // namespace lv2ttl
