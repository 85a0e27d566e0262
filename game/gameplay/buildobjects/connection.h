/*
 * Declares a strut drawn from two heads and a body, plus four shapes that differ mainly in the end
 * offset set by their Start. Every shape reflects through ReflectConnection, so a field added
 * there reaches them all.
 */
#pragma once
// Struts: vertical, horizontal and diagonal "connections" that brace the road.
#include <string>

#include "game/gameplay/buildobjects/build_object.h"

namespace Spanfolk::Gameplay::BuildObjects {

class Connection : public BuildObject {
 public:
  engine::Ref<engine::SpriteRenderer> head1;
  engine::Ref<engine::SpriteRenderer> head2;
  engine::Ref<engine::SpriteRenderer> body;
  engine::Sprite fixedhead;
  engine::Sprite fixedBody;
  // Connection::Start applies this layer to the heads, the body and the break markers.
  std::string layerName = "BuildObject";

  void Start() override;
  // Replaces the base version without calling it, so bodySprite and fixedSprite play no part in a
  // strut's fixed look.
  void FixedChange() override;

  static void Reflect(engine::Fields<Connection>& f) { ReflectConnection(f); }

 protected:
  // A template because Fields is typed by the concrete class, while the members listed belong to
  // Connection.
  template <class T>
  static void ReflectConnection(engine::Fields<T>& f) {
    ReflectBuildObject(f);
    f.Field("head1", &Connection::head1)
        .Field("head2", &Connection::head2)
        .Field("body", &Connection::body)
        .Field("fixedhead", &Connection::fixedhead)
        .Field("fixedBody", &Connection::fixedBody)
        .Field("layerName", &Connection::layerName);
  }
};

class ConnectionVertical : public Connection {
 public:
  void Start() override;
  void CheckConnection() override {}
  static void Reflect(engine::Fields<ConnectionVertical>& f) { ReflectConnection(f); }
};

class ConnectionHorizontal : public Connection {
 public:
  void Start() override;
  static void Reflect(engine::Fields<ConnectionHorizontal>& f) { ReflectConnection(f); }
};

class ConnectionDiagonalUp : public Connection {
 public:
  void Start() override;
  static void Reflect(engine::Fields<ConnectionDiagonalUp>& f) { ReflectConnection(f); }
};

class ConnectionDiagonalDown : public Connection {
 public:
  void Start() override;
  static void Reflect(engine::Fields<ConnectionDiagonalDown>& f) { ReflectConnection(f); }
};

}  // namespace Spanfolk::Gameplay::BuildObjects
