/** @file
 * The whole engine in one include: `#include <kelvaron/kelvaron.h>`.
 */
#ifndef KELVARON_KELVARON_H
#define KELVARON_KELVARON_H

#include "pipeline/pipeline.h"
#include "pixels/surface.h"
#include "shapes/shapes.h"
#include "terrain/terrain.h"
#include "views/views.h"

#endif
