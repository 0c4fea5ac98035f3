/*
 * Translates errno values into Windows error codes, and those codes into Spanish messages, by
 * searching constant tables. Files and sockets have separate tables because one errno can need two
 * codes: EACCES is 5 for a file and 10013 for a socket. A lookup that finds nothing gives 0, which
 * callers must tell apart from a real code. The texts with a number at the end share one form, "
 * (os error N)", which sin_numero_de_error takes off again.
 */
#include "plataforma/errores_so.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace plataforma::errores_so {
namespace {

// The search stops at the first row that matches, so a second row for the same errno would never
// be reached.
struct DeErrno {
  int numero_errno;
  int codigo;
};

// Where several Windows codes could answer, the one Windows gives for a
// folder or file operation on a missing or forbidden path.
constexpr DeErrno kDeErrno[] = {
    {EPERM, 5},     {ENOENT, 3},   {EIO, 1117},          {ENXIO, 21},   {EBADF, 6},
    {EAGAIN, 33},   {ENOMEM, 8},   {EACCES, 5},          {EBUSY, 32},   {EEXIST, 183},
    {EXDEV, 17},    {ENODEV, 21},  {ENOTDIR, 267},       {EISDIR, 5},   {EINVAL, 87},
    {ENFILE, 4},    {EMFILE, 4},   {ETXTBSY, 32},        {EFBIG, 223},  {ENOSPC, 112},
    {EROFS, 19},    {EMLINK, 1142}, {ENAMETOOLONG, 206}, {ENOTEMPTY, 145}, {ELOOP, 1921},
    {EDQUOT, 1295},
};

// ECONNABORTED and EPIPE share 10053, so a code does not lead back to a single errno.
constexpr DeErrno kDeErrnoRed[] = {
    {EACCES, 10013},      {EADDRINUSE, 10048},   {EADDRNOTAVAIL, 10049}, {ENETUNREACH, 10051},
    {ECONNABORTED, 10053}, {EPIPE, 10053},        {ECONNRESET, 10054},    {ETIMEDOUT, 10060},
    {ECONNREFUSED, 10061}, {EHOSTUNREACH, 10065},
};

struct Mensaje {
  int codigo;
  const char* texto;
};

// Every code the two tables above can give has its text here; a code added there needs a row here
// too, or it comes out as "Error desconocido". Some rows, such as 2 and 80, answer only callers
// that bring the code themselves.
constexpr Mensaje kMensajes[] = {
    {2, "El sistema no puede encontrar el archivo especificado."},
    {3, "El sistema no puede encontrar la ruta especificada."},
    {4, "El sistema no puede abrir el archivo."},
    {5, "Acceso denegado."},
    {6, "Controlador no válido."},
    {8, "No hay suficiente espacio de almacenamiento para procesar este comando."},
    {15, "El sistema no puede encontrar la unidad especificada."},
    {17, "El sistema no puede mover el archivo a una unidad de disco distinta."},
    {19, "El medio está protegido contra escritura."},
    {21, "El dispositivo no está listo."},
    {32, "El proceso no tiene acceso al archivo porque está siendo utilizado por otro proceso."},
    {33, "El proceso no tiene acceso al archivo porque otro proceso tiene bloqueada una parte del archivo."},
    {39, "El disco está lleno."},
    {80, "El archivo existe."},
    {87, "El parámetro no es correcto."},
    {112, "No hay espacio suficiente en el disco."},
    {123, "La sintaxis del nombre del archivo, del directorio o de la etiqueta del volumen no es correcta."},
    {145, "El directorio no está vacío."},
    {183, "No se puede crear un archivo que ya existe."},
    {206, "El nombre del archivo o la extensión es demasiado largo."},
    {223, "El tamaño del archivo supera el límite permitido y no se puede guardar."},
    {267, "El nombre del directorio no es válido."},
    {1117, "No se pudo realizar la solicitud debido a un error de dispositivo de E/S."},
    {1142, "Se intentó crear más vínculos en un archivo de los que admite el sistema de archivos."},
    {1295, "No se pudo completar la operación porque se superó la cuota de disco."},
    {1921, "El sistema no puede tener acceso al archivo."},
    {10013, "Se intentó obtener acceso a un socket de una manera que está prohibida por sus permisos de acceso."},
    {10048, "Solo se permite un uso de cada dirección de socket (protocolo/dirección de red/puerto)"},
    {10049, "La dirección solicitada no es válida en este contexto."},
    {10051, "Se intentó una operación de socket en una red no accesible."},
    {10053, "Se ha anulado una conexión establecida por el software en su equipo host."},
    {10054, "Se ha forzado la interrupción de una conexión existente por el host remoto."},
    {10060,
     "Se produjo un error durante el intento de conexión ya que la parte conectada no respondió adecuadamente tras "
     "un periodo de tiempo, o bien se produjo un error en la conexión establecida ya que el host conectado no ha "
     "podido responder."},
    {10061, "No se puede establecer una conexión ya que el equipo de destino denegó expresamente dicha conexión."},
    {10065, "Se intentó una operación de socket en un host no accesible."},
};

}  // namespace

// 0 means that no row matches, not that the operation went well.
int codigo_de_errno(int numero_errno) {
  for (const auto& e : kDeErrno)
    if (e.numero_errno == numero_errno) return e.codigo;
  return 0;
}

int codigo_de_errno_red(int numero_errno) {
  for (const auto& e : kDeErrnoRed)
    if (e.numero_errno == numero_errno) return e.codigo;
  return 0;
}

// Never fails: 9999, which has no row, gives "Error desconocido (código 9999)."
std::string mensaje(int codigo) {
  for (const auto& m : kMensajes)
    if (m.codigo == codigo) return m.texto;
  return "Error desconocido (código " + std::to_string(codigo) + ").";
}

// 5 gives "Acceso denegado. (os error 5)".
std::string texto(int codigo) {
  return mensaje(codigo) + " (os error " + std::to_string(codigo) + ")";
}

std::string texto_de_errno(int numero_errno) {
  int codigo = codigo_de_errno(numero_errno);
  // Only the file table is consulted, so ECONNREFUSED lands here and gets the system's own
  // description. The number shown is then the errno, not a Windows code.
  if (codigo == 0) {
    const char* d = ::strerrordesc_np(numero_errno);  // unlike strerror, safe from any thread
    return std::string(d ? d : "Error desconocido") + " (os error " + std::to_string(numero_errno) + ")";
  }
  return texto(codigo);
}

// "Acceso denegado. (os error 5)" gives "Acceso denegado."; a text that does not end in that form
// comes back whole.
std::string sin_numero_de_error(std::string_view texto) {
  constexpr std::string_view kCodigo = " (os error ";
  const std::size_t i = texto.rfind(kCodigo);
  if (i == std::string_view::npos || !texto.ends_with(')')) return std::string(texto);
  // What lies between the prefix and the last parenthesis. In the example i is 16, the prefix has
  // 11 characters and the text 29, so the length is 29 - 1 - 16 - 11 = 1. The prefix holds no ")",
  // so the closing one comes after it and the subtraction cannot wrap.
  const std::string_view numero = texto.substr(i + kCodigo.size(), texto.size() - 1 - i - kCodigo.size());
  // all_of is true for an empty range, so " (os error )" needs the separate test to stay as it is.
  const bool digitos =
      !numero.empty() && std::all_of(numero.begin(), numero.end(), [](char c) { return c >= '0' && c <= '9'; });
  return std::string(digitos ? texto.substr(0, i) : texto);
}

// Windows has two codes for a name already taken; codigo_de_errno gives 183 for EEXIST, never 80.
bool es_ya_existe(int codigo) { return codigo == 80 || codigo == 183; }

}  // namespace plataforma::errores_so
