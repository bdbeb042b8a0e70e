#pragma once
// PlayerController: the flying character's motion, flap, death and sprite. It integrates its own velocity
// every frame and sets the position; triggers only report contacts. The game mode assigns the movement
// parameters of each phase and switches the per-frame step on (StartGame) and off (creation); a ground
// contact switches it off too.
//
// Units: world units (x right, y up), seconds of scaled game time, degrees counter-clockwise. Only the
// depth-axis rotation is kept (the other two stay 0), and velocity is 2D (its depth part stays 0).

#include <memory>

#include "engine/Component.h"
#include "engine/Geometry.h"
#include "game/PlayerParameters.h"

namespace vantry::engine {
class GameObject;
class ParticleEmitter;
class SpriteRenderer;
class Texture;
}  // namespace vantry::engine

namespace vantry {

class PlayerAudio;
class PlayerInputs;
struct VantryNft;

class PlayerController : public engine::Component {
 public:
  static constexpr float FireSeconds = 0.2f;  // fire keeps spraying this long after the last flap
  static constexpr float FlapShakeSeconds = 0.1f;
  static constexpr float FlapShakeAmount = 0.05f;  // world units
  static constexpr float DeathShakeSeconds = 0.1f;
  static constexpr float DeathShakeAmount = 0.2f;    // world units
  static constexpr float SpritePixelsPerUnit = 100;  // NFT images: texels per world unit

  PlayerInputs* input = nullptr;
  PlayerAudio* audio = nullptr;
  engine::SpriteRenderer* spriteRenderer = nullptr;
  engine::ParticleEmitter* fireParticles = nullptr;   // emission driven by distance travelled
  engine::GameObject* tradeGraphParticles = nullptr;  // the trail object
  // The sprite used when an NFT brings no loaded image (the dummy NFT's image).
  std::shared_ptr<engine::Texture> fallbackSprite;
  // The parameter set in force; null reads as the type's defaults. Not owned.
  const PlayerParameters* MovementParameters = nullptr;

  engine::Vec2 Velocity() const { return _velocity; }
  float Tilt() const { return _rotation; }
  bool IsDead() const { return _isDead; }

  // Velocity and rotation to zero; saves the fire's emission rate and stops the fire.
  void Awake() override;
  // The per-frame step: gravity, fall rotation, forward speed and input, move, orientation.
  void Update() override;

  void Flap();
  void Die();
  void OnHitGround();
  // Back to the origin, alive, unrotated, trail on. Velocity and the rotation value are kept.
  void Reset();
  // The NFT's image becomes the sprite: whole texture, centre pivot, 100 texels per world unit.
  void SetSpriteFromNft(const VantryNft& nft);

  void MoveForward();
  void ApplyGravity(float delta);
  void TryApplyFallRotation(float delta);
  void ProcessInput();
  // Routine: ends the fire spray after FireSeconds.
  engine::Routine SprayFire();

 private:
  const PlayerParameters& Parameters() const;

  engine::Vec2 _velocity;
  float _rotation = 0;  // degrees about the depth axis
  bool _isDead = false;
  float _initialParticleEmission = 0;
  engine::RoutineId _fireDisableRoutine = 0;
};

}  // namespace vantry
