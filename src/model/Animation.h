#pragma once

// Skeletal animation: Md5Animation::buildFrameSkeleton and interpolateSkeleton
// (declared in Md5Animation.h) and Creature::update (Creature.h).
#include "model/Creature.h"
#include "model/Md5Animation.h"
