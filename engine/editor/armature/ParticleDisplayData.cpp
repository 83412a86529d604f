/*
 * Creates particle display data, which needs no init step beyond its constructor.
 */
#include "editor/armature/ParticleDisplayData.h"

#include <new>

namespace studio {

ParticleDisplayData* ParticleDisplayData::create()
{
    return kite::ktCreate(new (std::nothrow) ParticleDisplayData());
}

} // namespace studio
