#pragma once
// Everything of the 2D physics layer.
#include "engine/physics/box_collider_2d.h"
#include "engine/physics/capsule_collider_2d.h"
#include "engine/physics/circle_collider_2d.h"
#include "engine/physics/collider_2d.h"
#include "engine/physics/distance_joint_2d.h"
#include "engine/physics/edge_collider_2d.h"
#include "engine/physics/hinge_joint_2d.h"
#include "engine/physics/joint_2d.h"
#include "engine/physics/physics_types.h"
#include "engine/physics/physics_world_2d.h"
#include "engine/physics/polygon_collider_2d.h"
#include "engine/physics/rigidbody_2d.h"
