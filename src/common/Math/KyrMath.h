// The whole math library.
#pragma once

#include "common/Math/Geometry.h"
#include "common/Math/La.h"
#include "common/Math/Matrix.h"
#include "common/Math/QuadPatch.h"
#include "common/Math/Quaternion.h"
#include "common/Math/Random.h"
