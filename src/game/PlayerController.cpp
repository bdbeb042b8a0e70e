/*
 * Integrates the character's motion by hand: each Update changes velocity and tilt, then writes
 * the result to the transform. A tap reaches Flap through ProcessInput and replaces that frame's
 * fall. Die stops forward motion and input while gravity goes on acting, and OnHitGround then
 * disables the component. Reset revives the character but does not enable the component again.
 */
#include "game/PlayerController.h"

#include "engine/CameraShake.h"
#include "engine/GameObject.h"
#include "engine/ParticleEmitter.h"
#include "engine/Sprite.h"
#include "engine/Texture.h"
#include "engine/Time.h"
#include "game/AudioUtility.h"
#include "game/PlayerAudio.h"
#include "game/PlayerInputs.h"
#include "nft/VantryNft.h"

namespace vantry {

using engine::Time;

const PlayerParameters& PlayerController::Parameters() const {
  // A null set falls back to one shared default object, so callers need no null test.
  static const PlayerParameters defaults;
  return MovementParameters ? *MovementParameters : defaults;
}

void PlayerController::Awake() {
  _velocity = {0, 0};
  _rotation = 0;
  if (fireParticles) {
    // Saved before it is zeroed, since Flap restores this rate for each spray.
    _initialParticleEmission = fireParticles->rateOverDistance;
    fireParticles->rateOverDistance = 0;
  }
}

void PlayerController::Update() {
  float dt = Time::DeltaTime();
  // Gravity and tilt run before input so that a flap overrides both; in the other order, gravity
  // would already reduce the new flap speed.
  ApplyGravity(dt);
  TryApplyFallRotation(dt);
  // Once dead, only gravity and tilt still act, so the body drops straight down.
  if (!_isDead) {
    MoveForward();
    ProcessInput();
  }
  auto& t = Object().transform;
  // Uses the velocity just updated: falling at 2 for 0.02 s lowers the character by 0.04.
  t.localPosition = t.localPosition + _velocity * dt;
  t.localRotation = _rotation;
}

void PlayerController::MoveForward() { _velocity.x = Parameters().ForwardSpeed; }

void PlayerController::ApplyGravity(float delta) { _velocity.y = _velocity.y - Parameters().Gravity * delta; }

void PlayerController::TryApplyFallRotation(float delta) {
  // Tilt holds while rising; at exactly zero speed the nose already starts to turn.
  if (_velocity.y > 0) return;
  const PlayerParameters& p = Parameters();
  // Tilt 20 at 100 degrees per second over 0.1 s gives 10, which is then clamped.
  float a = _rotation - delta * p.FallingRotationSpeed;
  // The lower bound is tested first: with crossed bounds the lower one wins.
  if (a < p.FallingRotationAngle)
    _rotation = p.FallingRotationAngle;
  else if (a > p.FlapRotation)
    _rotation = p.FlapRotation;
  else
    _rotation = a;
}

void PlayerController::ProcessInput() {
  if (input && input->TapUp()) Flap();
}

void PlayerController::Flap() {
  const PlayerParameters& p = Parameters();
  // The speed is set, not added, so a flap rises equally fast however quick the fall was.
  _velocity.y = p.FlapSpeed;
  _rotation = p.FlapRotation;
  if (audio) AudioUtility::PlaySFX(audio->flapAudio);
  if (tradeGraphParticles && !tradeGraphParticles->ActiveInHierarchy()) tradeGraphParticles->SetActive(true);
  if (fireParticles) fireParticles->rateOverDistance = _initialParticleEmission;
  // Cancels the previous flap's timer, which would otherwise cut this spray short.
  if (_fireDisableRoutine) StopRoutine(_fireDisableRoutine);
  engine::CameraShake::Shake(FlapShakeSeconds, FlapShakeAmount);
  _fireDisableRoutine = StartRoutine(SprayFire());
}

engine::Routine PlayerController::SprayFire() {
  co_await engine::WaitSeconds{FireSeconds};
  if (fireParticles) fireParticles->rateOverDistance = 0;
}

void PlayerController::Die() {
  _isDead = true;
  // Upward speed is dropped too, so the fall after death starts from rest.
  _velocity = {0, 0};
  if (audio) AudioUtility::PlaySFX(audio->dieAudio);
  engine::CameraShake::Shake(DeathShakeSeconds, DeathShakeAmount);
  if (tradeGraphParticles) tradeGraphParticles->SetActive(false);
}

void PlayerController::OnHitGround() {
  if (audio) AudioUtility::PlaySFX(audio->hitGroundAudio);
  enabled = false;
}

void PlayerController::Reset() {
  Object().SetWorldPosition({0, 0});
  _isDead = false;
  Object().transform.localRotation = 0;
  if (tradeGraphParticles) tradeGraphParticles->SetActive(true);
}

void PlayerController::SetSpriteFromNft(const VantryNft& nft) {
  if (!spriteRenderer) return;
  const auto& image = nft.MetaplexData.nftImage;
  // An NFT whose image has not loaded keeps the character visible with the fallback sprite.
  std::shared_ptr<engine::Texture> texture = image && image->file ? image->file : fallbackSprite;
  spriteRenderer->texture = texture;
  spriteRenderer->pixelsPerUnit = SpritePixelsPerUnit;
}

}  // namespace vantry
