/*
 * Sets the mark in Awake, on the whole game object rather than this component.
 */
#include "game/services/cc_keep_objects.h"

#include "engine/core/world.h"

void CC_KeepObjects::Awake() { engine::DontDestroyOnLoad(&gameObject()); }

SPANFOLK_REGISTER_COMPONENT(CC_KeepObjects);
