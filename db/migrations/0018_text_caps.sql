-- Lengths of the texts written signed out or by users, fitting what the pages take in. NOT VALID:
-- rows stored before are kept as they are; every new or changed row is checked.
alter table public.usaha
  add constraint usaha_id_usaha_length check (char_length(id_usaha) <= 31) not valid,   -- a 19-digit number
  add constraint usaha_nama_usaha_length check (char_length(nama_usaha) <= 200) not valid,
  add constraint usaha_lokasi_length check (char_length(lokasi) <= 200) not valid;

alter table public.profiles
  add constraint profiles_nama_length check (char_length(nama) <= 200) not valid,
  add constraint profiles_lokasi_length check (char_length(lokasi) <= 200) not valid,
  add constraint profiles_jabatan_length check (char_length(jabatan) <= 200) not valid;

alter table public.log_aktivitas
  add constraint log_aktivitas_aktivitas_length check (char_length(aktivitas) <= 200) not valid,
  add constraint log_aktivitas_halaman_length check (char_length(halaman) <= 200) not valid,
  add constraint log_aktivitas_detail_length check (char_length(detail) <= 50000) not valid;   -- notes and day lists of a deletion

alter table public.feedback
  add constraint feedback_user_email_length check (char_length(user_email) <= 320) not valid,
  add constraint feedback_kategori_length check (char_length(kategori) <= 100) not valid,
  add constraint feedback_subject_length check (char_length(subject) <= 200) not valid,
  add constraint feedback_message_length check (char_length(message) <= 2000) not valid,   -- the page's limit
  add constraint feedback_app_version_length check (char_length(app_version) <= 200) not valid,
  add constraint feedback_device_info_length check (char_length(device_info) <= 1000) not valid;
