#pragma once

/// The part slots of an avatar, in the order in which they are built.
enum class AvatarPartType { Unknown, Head, BodySkin, Hair, Nail, Clothes, Decoration, Num };

/// What an avatar is built for; the last two leave out some parts and the body form.
enum class AvatarUseCase { Normal, GenFace, AvatarCreateResultShow };
