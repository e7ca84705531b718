// The upper layer of the fixture.
#pragma once
#include "low/BAD.h"
