// The two left-handed camera matrices, in single precision throughout.
#include <d3dx9.h>

#include <cmath>

namespace {

D3DXVECTOR3 Subtract(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}

D3DXVECTOR3 Cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Dot(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// A zero vector stays zero rather than becoming NaN.
D3DXVECTOR3 Normalise(const D3DXVECTOR3& v) {
  const float length = std::sqrt(Dot(v, v));
  if (length == 0.0f) return v;
  return {v.x / length, v.y / length, v.z / length};
}

}  // namespace

D3DXMATRIX* WINAPI D3DXMatrixLookAtLH(D3DXMATRIX* pOut, const D3DXVECTOR3* pEye,
                                      const D3DXVECTOR3* pAt, const D3DXVECTOR3* pUp) {
  const D3DXVECTOR3 zAxis = Normalise(Subtract(*pAt, *pEye));
  // Normalising drops both the length of up and its tilt towards the view direction. With up
  // parallel to the view, the cross product is zero and so are the x and y axes.
  const D3DXVECTOR3 xAxis = Normalise(Cross(*pUp, zAxis));
  // The inputs are perpendicular unit vectors, so this needs no normalising.
  const D3DXVECTOR3 yAxis = Cross(zAxis, xAxis);
  D3DXMATRIX& m = *pOut;
  m._11 = xAxis.x, m._12 = yAxis.x, m._13 = zAxis.x, m._14 = 0.0f;
  m._21 = xAxis.y, m._22 = yAxis.y, m._23 = zAxis.y, m._24 = 0.0f;
  m._31 = xAxis.z, m._32 = yAxis.z, m._33 = zAxis.z, m._34 = 0.0f;
  // Minus the eye's position along each axis, so that the eye lands on the origin: an eye at z =
  // -620 looking along +z gives _43 = 620.
  m._41 = -Dot(xAxis, *pEye), m._42 = -Dot(yAxis, *pEye), m._43 = -Dot(zAxis, *pEye);
  m._44 = 1.0f;
  return pOut;
}

D3DXMATRIX* WINAPI D3DXMatrixPerspectiveFovLH(D3DXMATRIX* pOut, FLOAT fovy, FLOAT Aspect,
                                              FLOAT zn, FLOAT zf) {
  const float yScale = std::cos(fovy / 2.0f) / std::sin(fovy / 2.0f);
  D3DXMATRIX& m = *pOut;
  for (auto& row : m.m) {
    for (float& element : row) element = 0.0f;
  }
  m._11 = yScale / Aspect;
  m._22 = yScale;
  // With _43 this maps depth zn to 0 and zf to 1 after the divide by w. For zn = 2 and zf = 10
  // they are 1.25 and -2.5: z = 2 gives 0, z = 10 gives 10 / 10.
  m._33 = zf / (zf - zn);
  m._34 = 1.0f;
  m._43 = -zn * zf / (zf - zn);
  return pOut;
}
