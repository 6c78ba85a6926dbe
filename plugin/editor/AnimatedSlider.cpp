/*
 * Defines the knob's destructor; the header holds everything else.
 */
#include "AnimatedSlider.h"

AnimatedSlider::~AnimatedSlider() = default;
