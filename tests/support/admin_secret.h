#pragma once

// The registration secret of the businesses fixtures store directly in the database: the row keeps
// the hash, an admin's sign-up metadata brings the secret as "kunci_admin".

inline constexpr char kTestAdminSecret[] = "kunci-uji";
inline constexpr char kTestAdminSecretHash[] = "922fec767f259ffbc7d276378af89eba29d0399d3c8c103246ae524eaef78dcc";
