// The parameter-tree library: trees, nodes, descriptors, the serialisable base,
// the memory stream, the parameter-set base, the counted string and values.
#pragma once

#include "outside/templates/cstring.h"
#include "outside/templates/memstream.h"
#include "outside/templates/paramset.h"
#include "outside/templates/paramtree.h"
#include "outside/templates/serializable.h"
#include "outside/templates/variant.h"
