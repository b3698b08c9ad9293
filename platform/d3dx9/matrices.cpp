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
  const D3DXVECTOR3 z_axis = Normalise(Subtract(*pAt, *pEye));
  const D3DXVECTOR3 x_axis = Normalise(Cross(*pUp, z_axis));
  const D3DXVECTOR3 y_axis = Cross(z_axis, x_axis);
  D3DXMATRIX& m = *pOut;
  m._11 = x_axis.x, m._12 = y_axis.x, m._13 = z_axis.x, m._14 = 0.0f;
  m._21 = x_axis.y, m._22 = y_axis.y, m._23 = z_axis.y, m._24 = 0.0f;
  m._31 = x_axis.z, m._32 = y_axis.z, m._33 = z_axis.z, m._34 = 0.0f;
  m._41 = -Dot(x_axis, *pEye), m._42 = -Dot(y_axis, *pEye), m._43 = -Dot(z_axis, *pEye);
  m._44 = 1.0f;
  return pOut;
}

D3DXMATRIX* WINAPI D3DXMatrixPerspectiveFovLH(D3DXMATRIX* pOut, FLOAT fovy, FLOAT Aspect,
                                              FLOAT zn, FLOAT zf) {
  const float y_scale = std::cos(fovy / 2.0f) / std::sin(fovy / 2.0f);
  D3DXMATRIX& m = *pOut;
  for (auto& row : m.m) {
    for (float& element : row) element = 0.0f;
  }
  m._11 = y_scale / Aspect;
  m._22 = y_scale;
  m._33 = zf / (zf - zn);
  m._34 = 1.0f;
  m._43 = -zn * zf / (zf - zn);
  return pOut;
}
